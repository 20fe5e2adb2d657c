#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The stored properties of one control, in the order they were written. A key may occur more
// than once (the text box writes "BackColor" for its editor and then for itself), so entries
// are kept apart by position: the n-th read of a key since the last rewind() gives the n-th
// entry written under it, and a read past the last entry gives the read's default.
class PropertyBag {
  public:
    struct Entry {
        QString key;
        QVariant value;
        // False when the value equalled the write's default and was left out: the slot stays
        // so that later entries of the same key keep their positions, and reading it gives the
        // read's default.
        bool stored = true;
    };

    QVariant read(const QString& key, const QVariant& defaultValue = {});
    // A value equal to `defaultValue` is left out; an invalid default (none) always stores.
    void write(const QString& key, const QVariant& value, const QVariant& defaultValue = {});

    void rewind() { m_readCounts.clear(); }
    void clear();
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }
    // Appends an entry as a file gives it, without comparing to a default.
    void append(Entry entry) { m_entries.append(std::move(entry)); }

    friend bool operator==(const PropertyBag& a, const PropertyBag& b);

  private:
    QList<Entry> m_entries;
    QHash<QString, int> m_readCounts;
};

// The stored properties of every control of a form, by control name, in the order the
// controls were first stored. Kept as JSON text:
//   {"format": "clustrova-form", "version": 1, "controls": [
//     {"name": "TxtCluster", "type": "TextBox", "properties": [
//       {"key": "BackColor", "type": "int", "value": 16777215}, {"key": "Alignment"}, ...]}]}
// An entry without "type" is a left-out value kept only for the position of a later entry of
// the same key. Types: bool, int, uint, int64, double, string, font (QFont::toString), image
// (PNG in base64), null.
class PropertyStore {
  public:
    struct Control {
        QString name;
        QString type;
        PropertyBag properties;
    };

    // The bag of the named control, or nullptr.
    PropertyBag* find(const QString& name);
    const PropertyBag* find(const QString& name) const;
    // The named control's bag, created empty (after the others) when missing. A non-empty
    // `type` replaces the stored one.
    PropertyBag& bag(const QString& name, const QString& type = {});
    void remove(const QString& name);
    const QList<Control>& controls() const { return m_controls; }

    QByteArray toJson() const;
    // nullopt with a reason in `error` when the text is not a form file.
    static std::optional<PropertyStore> fromJson(const QByteArray& json, QString* error = nullptr);
    static std::optional<PropertyStore> load(const QString& path, QString* error = nullptr);
    bool save(const QString& path, QString* error = nullptr) const;

    friend bool operator==(const PropertyStore& a, const PropertyStore& b);

  private:
    QList<Control> m_controls;
};

// What a widget does when the host places it, loads it or saves it. The host passes the
// control's own bag, rewound.
class PersistentControl {
  public:
    virtual ~PersistentControl() = default;
    virtual void InitProperties() = 0; // newly placed: creation defaults
    virtual void ReadProperties(PropertyBag& bag) = 0;
    virtual void WriteProperties(PropertyBag& bag) = 0;
};
