#include "user_dialogs.h"

#include "frm_fcm_rules.h"

#include <QFileDialog>
#include <QMessageBox>

QString QtUserDialogs::OpenFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QtFileFilter(filter));
}

QString QtUserDialogs::SaveFileName(QWidget* parent, const QString& filter) {
    // A save dialog, because only it takes a new name; the window replaces files unasked.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QtFileFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void QtUserDialogs::ShowMessage(QWidget* parent, const QString& text, MessageKind kind) {
    const QMessageBox::Icon icon =
        kind == MessageKind::Failure ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, kMessageCaption, text, QMessageBox::Ok, parent);
    box.exec();
}
