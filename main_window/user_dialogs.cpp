#include "user_dialogs.h"

#include "frm_fcm_rules.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Qt's save dialog, asking about the file the window will really write: the window appends
// ".bmp" to a name that does not end in it, so the question is asked of that name.
class BmpSaveDialog final : public QFileDialog {
  public:
    BmpSaveDialog(QWidget* parent, const QString& filter)
        : QFileDialog(parent, QString(), QString(), QtFileFilter(filter)) {
        // A save dialog, because only it takes a new name; Qt's confirmation stays on, so it
        // asks before it takes the name of a file that exists.
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // A platform dialog, which does not come through accept(), still checks "name.bmp" for
        // a name typed without an extension.
        setDefaultSuffix(QStringLiteral("bmp"));
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && BmpSaveName(files.front()) != files.front()) {
            selectFile(BmpSaveName(files.front()));
        }
        QFileDialog::accept(); // asks, in Qt's words, when the file exists
    }
};

} // namespace

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& filter) {
    return std::make_unique<BmpSaveDialog>(parent, filter);
}

QString QtUserDialogs::OpenFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QtFileFilter(filter));
}

QString QtUserDialogs::SaveFileName(QWidget* parent, const QString& filter) {
    const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(parent, filter);
    if (dialog->exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog->selectedFiles().value(0);
}

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text, MessageKind kind) {
    const QMessageBox::Icon icon =
        kind == MessageKind::Failure ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, kMessageCaption, text, QMessageBox::Ok, parent);
    box.exec();
}
