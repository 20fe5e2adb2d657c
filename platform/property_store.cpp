/*
 * Keeps each named control's properties as an ordered list of key/value entries, and saves and
 * loads them as a JSON form file. PropertyBag::write appends one entry per call and leaves the
 * value out when it equals the default. read hands back a key's entries in the same order by
 * counting reads per key, so reads must follow the order of the writes. PropertyStore holds one
 * bag per control name; toJson and fromJson convert each entry through a typed JSON form, with
 * kValueDecoders mapping type names back to QVariants. Equality ignores left-out entries that
 * change nothing a reader sees.
 */
#include "property_store.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// fromJson refuses any file whose format is not this text or whose version is not exactly
// kVersion.
const QString kFormat = QStringLiteral("clustrova-form");
constexpr int kVersion = 1;

// Left-out entries match on key alone; only stored values are compared, first by type.
bool SameEntry(const PropertyBag::Entry& a, const PropertyBag::Entry& b) {
    if (a.key != b.key || a.stored != b.stored) {
        return false;
    }
    if (!a.stored) {
        return true;
    }
    if (a.value.metaType() != b.value.metaType()) {
        return false;
    }
    // Pixmaps have no equality of their own: compare their pixels.
    if (a.value.metaType().id() == QMetaType::QPixmap) {
        return a.value.value<QPixmap>().toImage() == b.value.value<QPixmap>().toImage();
    }
    return a.value == b.value;
}

// The entries without left-out ones that hold no place for a later entry of their key.
QList<PropertyBag::Entry> Meaningful(const QList<PropertyBag::Entry>& entries) {
    // Quadratic in the number of entries. For [a left out, b, a stored], all three are kept,
    // because the first a makes the second read of a reach the stored value. For [b, a left out],
    // only b is kept.
    QList<PropertyBag::Entry> kept;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool later =
            std::any_of(entries.cbegin() + i + 1, entries.cend(),
                        [&](const PropertyBag::Entry& next) { return next.key == entries[i].key; });
        if (entries[i].stored || later) {
            kept.append(entries[i]);
        }
    }
    return kept;
}

// Any QImage is written as PNG, then Base64.
QString ImageToBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QImage> ImageFromBase64(const QString& text) {
    // Empty text reads back as a null QImage rather than as a failure.
    if (text.isEmpty()) {
        return QImage();
    }
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG")) {
        return std::nullopt;
    }
    return image;
}

// JSON numbers cannot hold NaN or infinities, so these are written as the strings that
// DoubleFromJson recognises.
QJsonValue DoubleToJson(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return value;
}

std::optional<double> DoubleFromJson(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value == QStringLiteral("nan"))
        return std::nan("");
    if (value == QStringLiteral("inf"))
        return HUGE_VAL;
    if (value == QStringLiteral("-inf"))
        return -HUGE_VAL;
    return std::nullopt;
}

// A stored value as its type name and its JSON form.
struct TypedJson {
    QString type;
    QJsonValue value;
};

// Truth values and numbers; nullopt for any other type.
std::optional<TypedJson> ScalarToJson(const QVariant& v) {
    // Signed types narrower than long long are written as "int" and unsigned ones as "uint"; each
    // reads back as an int or a uint, whatever its original width.
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return TypedJson{QStringLiteral("bool"), v.toBool()};
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
        return TypedJson{QStringLiteral("int"), v.toLongLong()};
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        return TypedJson{QStringLiteral("uint"), v.toLongLong()};
    case QMetaType::LongLong:
        // As text: a JSON number holds 53 bits exactly.
        return TypedJson{QStringLiteral("int64"), QString::number(v.toLongLong())};
    case QMetaType::ULongLong:
        return TypedJson{QStringLiteral("uint64"), QString::number(v.toULongLong())};
    case QMetaType::Double:
        return TypedJson{QStringLiteral("double"), DoubleToJson(v.toDouble())};
    case QMetaType::Float:
        return TypedJson{QStringLiteral("float"), DoubleToJson(v.toFloat())};
    default:
        return std::nullopt;
    }
}

// No value, text, fonts, pictures, and anything else Qt can stream.
TypedJson OtherToJson(const QVariant& v) {
    // A QChar is written as "string" and reads back as a QString. Any other type is streamed whole
    // through QDataStream and Base64-encoded.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return TypedJson{QStringLiteral("null"), {}};
    case QMetaType::QString:
    case QMetaType::QChar:
        return TypedJson{QStringLiteral("string"), v.toString()};
    case QMetaType::QFont:
        return TypedJson{QStringLiteral("font"), v.value<QFont>().toString()};
    case QMetaType::QImage:
        return TypedJson{QStringLiteral("image"), ImageToBase64(v.value<QImage>())};
    case QMetaType::QPixmap:
        return TypedJson{QStringLiteral("pixmap"), ImageToBase64(v.value<QPixmap>().toImage())};
    default: {
        // Kept whole.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << v;
        return TypedJson{QStringLiteral("variant"), QString::fromLatin1(bytes.toBase64())};
    }
    }
}

// A left-out entry is written with its key alone, and a "null" value with no "value" member;
// EntryFromJson reads both shapes back.
QJsonObject EntryToJson(const PropertyBag::Entry& entry) {
    QJsonObject object{{QStringLiteral("key"), entry.key}};
    if (!entry.stored) {
        return object; // a left-out value holding its place
    }
    const std::optional<TypedJson> scalar = ScalarToJson(entry.value);
    const TypedJson typed = scalar ? *scalar : OtherToJson(entry.value);
    object.insert(QStringLiteral("type"), typed.type);
    if (typed.type != QStringLiteral("null")) {
        object.insert(QStringLiteral("value"), typed.value);
    }
    return object;
}

// A whole number from `low` to `high` written as a JSON number.
std::optional<qint64> WholeNumber(const QJsonValue& value, double low, double high) {
    // Refuses fractions and values out of range: 3.0 passes as an int, while 2147483648 does not.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number != std::floor(number) || number < low || number > high) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

std::optional<QVariant> StringValue(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    return QVariant(value.toString());
}

std::optional<QVariant> ImageValue(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const auto image = ImageFromBase64(value.toString());
    return image ? std::optional<QVariant>(QVariant(*image)) : std::nullopt;
}

std::optional<QVariant> StreamedValue(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
    QDataStream stream(bytes);
    QVariant variant;
    stream >> variant;
    // Short or corrupt data leaves the stream's status other than Ok.
    if (stream.status() != QDataStream::Ok) {
        return std::nullopt;
    }
    return variant;
}

// How a stored value of each type name is read back: nullopt when the JSON value is not one of
// that type.
struct ValueDecoder {
    const char* type;
    std::optional<QVariant> (*decode)(const QJsonValue& value);
};

// Each decoder refuses a JSON value of the wrong kind. A missing "value" member gives an undefined
// QJsonValue, which only "null" accepts.
const ValueDecoder kValueDecoders[] = {
    {"null", [](const QJsonValue&) -> std::optional<QVariant> { return QVariant(); }},
    {"bool",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         return value.isBool() ? std::optional<QVariant>(value.toBool()) : std::nullopt;
     }},
    {"int",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         const auto number = WholeNumber(value, -2147483648.0, 2147483647.0);
         return number ? std::optional<QVariant>(static_cast<int>(*number)) : std::nullopt;
     }},
    {"uint",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         const auto number = WholeNumber(value, 0.0, 4294967295.0);
         return number ? std::optional<QVariant>(static_cast<uint>(*number)) : std::nullopt;
     }},
    {"int64",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         bool ok = false;
         // A value that is not text converts to empty text, which fails to parse.
         const qlonglong number = value.toString().toLongLong(&ok);
         return ok ? std::optional<QVariant>(number) : std::nullopt;
     }},
    {"uint64",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         bool ok = false;
         const qulonglong number = value.toString().toULongLong(&ok);
         return ok ? std::optional<QVariant>(number) : std::nullopt;
     }},
    {"double",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         const auto number = DoubleFromJson(value);
         return number ? std::optional<QVariant>(*number) : std::nullopt;
     }},
    {"float",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         const auto number = DoubleFromJson(value);
         // Read as a double, then narrowed.
         return number ? std::optional<QVariant>(static_cast<float>(*number)) : std::nullopt;
     }},
    {"string", StringValue},
    {"font",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         QFont font;
         if (!value.isString() || !font.fromString(value.toString())) {
             return std::nullopt;
         }
         return QVariant(font);
     }},
    {"image", ImageValue},
    {"pixmap",
     [](const QJsonValue& value) -> std::optional<QVariant> {
         const auto image = ImageValue(value);
         return image ? std::optional<QVariant>(QPixmap::fromImage(image->value<QImage>()))
                      : std::nullopt;
     }},
    {"variant", StreamedValue},
};

// Returns the entry, or nullopt with the reason placed in *error when error is not null.
std::optional<PropertyBag::Entry> EntryFromJson(const QJsonValue& json, QString* error) {
    const auto fail = [error](const QString& reason) -> std::optional<PropertyBag::Entry> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!json.isObject())
        return fail(QStringLiteral("a property is not an object"));
    const QJsonObject object = json.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    if (!key.isString() || key.toString().isEmpty()) {
        return fail(QStringLiteral("a property has no key"));
    }
    PropertyBag::Entry entry{key.toString(), {}, true};
    // A missing "type" marks a left-out entry holding its place.
    if (!object.contains(QStringLiteral("type"))) {
        entry.stored = false;
        return entry;
    }
    // A type that is not a string gives empty text, which no decoder matches.
    const QString type = object.value(QStringLiteral("type")).toString();
    const auto decoder = std::find_if(
        std::begin(kValueDecoders), std::end(kValueDecoders),
        [&](const ValueDecoder& candidate) { return type == QLatin1String(candidate.type); });
    if (decoder == std::end(kValueDecoders)) {
        return fail(QStringLiteral("property \"%1\": unknown type \"%2\"").arg(entry.key, type));
    }
    std::optional<QVariant> value = decoder->decode(object.value(QStringLiteral("value")));
    if (!value) {
        return fail(QStringLiteral("property \"%1\": bad %2 value").arg(entry.key, type));
    }
    entry.value = std::move(*value);
    return entry;
}

} // namespace

QVariant PropertyBag::read(const QString& key, const QVariant& defaultValue) {
    // Each read of a key takes its next entry: with entries [x=1, y=2, x=3], read("x") gives 1,
    // then 3, then the default. Only clear resets the counts.
    const int wanted = m_readCounts[key]++;
    int seen = 0;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.key != key) {
            continue;
        }
        if (seen++ == wanted) {
            // A left-out entry gives the caller's default.
            return entry.stored ? entry.value : defaultValue;
        }
    }
    return defaultValue;
}

void PropertyBag::write(const QString& key, const QVariant& value, const QVariant& defaultValue) {
    // An invalid default never leaves a value out; an invalid value is stored, and saved as
    // "null".
    const bool leaveOut = defaultValue.isValid() && value.isValid() && value == defaultValue;
    m_entries.append({key, leaveOut ? QVariant() : value, !leaveOut});
}

void PropertyBag::clear() {
    m_entries.clear();
    m_readCounts.clear();
}

// Only the entries are compared, not the read counts.
bool operator==(const PropertyBag& a, const PropertyBag& b) {
    // A left-out entry with no later entry of its key means nothing to a reader.
    const QList<PropertyBag::Entry> x = Meaningful(a.m_entries);
    const QList<PropertyBag::Entry> y = Meaningful(b.m_entries);
    return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(), SameEntry);
}

PropertyBag* PropertyStore::find(const QString& name) {
    for (Control& control : m_controls) {
        if (control.name == name)
            return &control.properties;
    }
    return nullptr;
}

const PropertyBag* PropertyStore::find(const QString& name) const {
    for (const Control& control : m_controls) {
        if (control.name == name)
            return &control.properties;
    }
    return nullptr;
}

// Finds or appends the control. An empty type keeps the type already recorded, and a new control
// goes to the end, the order toJson writes.
PropertyBag& PropertyStore::bag(const QString& name, const QString& type) {
    for (Control& control : m_controls) {
        if (control.name == name) {
            if (!type.isEmpty())
                control.type = type;
            return control.properties;
        }
    }
    m_controls.append({name, type, {}});
    return m_controls.last().properties;
}

void PropertyStore::remove(const QString& name) {
    // Removes every control with this name.
    m_controls.removeIf([&](const Control& control) { return control.name == name; });
}

QByteArray PropertyStore::toJson() const {
    QJsonArray controls;
    for (const Control& control : m_controls) {
        QJsonArray properties;
        // Left-out entries that change nothing are dropped on saving.
        for (const PropertyBag::Entry& entry : Meaningful(control.properties.entries())) {
            properties.append(EntryToJson(entry));
        }
        QJsonObject object{{QStringLiteral("name"), control.name},
                           {QStringLiteral("type"), control.type},
                           {QStringLiteral("properties"), properties}};
        controls.append(object);
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("controls"), controls}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<PropertyStore> PropertyStore::fromJson(const QByteArray& json, QString* error) {
    const auto fail = [error](const QString& reason) -> std::optional<PropertyStore> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        return fail(QStringLiteral("not JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    }
    // object() of a document that is not an object is empty, so its format is empty too and the
    // check below fails.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != kFormat) {
        return fail(QStringLiteral("not a form file"));
    }
    // A missing version reads as 0.
    if (root.value(QStringLiteral("version")).toInt() != kVersion) {
        return fail(QStringLiteral("unsupported form file version"));
    }
    const QJsonValue controls = root.value(QStringLiteral("controls"));
    if (!controls.isArray()) {
        return fail(QStringLiteral("no control list"));
    }
    PropertyStore store;
    for (const QJsonValue& item : controls.toArray()) {
        const QJsonObject object = item.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        // toObject of a non-object is empty, so its name is empty as well.
        if (!item.isObject() || name.isEmpty()) {
            return fail(QStringLiteral("a control has no name"));
        }
        // Names are unique, so the bag call below always creates a new control.
        if (store.find(name) != nullptr) {
            return fail(QStringLiteral("control \"%1\" is listed twice").arg(name));
        }
        const QJsonValue properties = object.value(QStringLiteral("properties"));
        // Missing properties are allowed and give a control with no entries.
        if (!properties.isUndefined() && !properties.isArray()) {
            return fail(QStringLiteral("control \"%1\": properties are not a list").arg(name));
        }
        PropertyBag& bag = store.bag(name, object.value(QStringLiteral("type")).toString());
        for (const QJsonValue& property : properties.toArray()) {
            QString reason;
            auto entry = EntryFromJson(property, &reason);
            if (!entry) {
                return fail(QStringLiteral("control \"%1\": %2").arg(name, reason));
            }
            // Entries keep the file's order, which read depends on.
            bag.append(std::move(*entry));
        }
    }
    return store;
}

std::optional<PropertyStore> PropertyStore::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // Reads the whole file in one go; the size is not limited here.
    return fromJson(file.readAll(), error);
}

bool PropertyStore::save(const QString& path, QString* error) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit; when any step
    // fails, the file at `path` is left as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool operator==(const PropertyStore& a, const PropertyStore& b) {
    // Stores are equal only with the same controls in the same order.
    return std::equal(a.m_controls.cbegin(), a.m_controls.cend(), b.m_controls.cbegin(),
                      b.m_controls.cend(), [](const auto& x, const auto& y) {
                          return x.name == y.name && x.type == y.type &&
                                 x.properties == y.properties;
                      });
}
