#pragma once
// Plays the user at the modal dialogs of one Ethernet command, for the routing tests.

#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>

#include <string>

namespace tk880::test {

// Plays the user at the modal dialogs of one command: picks the first found gateway, presses
// the transfer button once and closes when it is done.
class DialogDriver : public QObject {
public:
    DialogDriver()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(10);
    }
    QStringList seen;
    bool pressTransfer = true;
    // What the last dialog left showed as it was left.
    QString lastStatus;
    QString lastTarget;
    bool retryOffered = false;
    std::string addressShown;  // the IP column of the chosen row
    std::string uploadStatus;  // the upload dialog's status text when it was closed

private:
    void step()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* search = qobject_cast<CSearch*>(w)) {
            note(QStringLiteral("search"));
            if (!search->searching() && search->list()->rowCount() > 0) {
                addressShown = search->list()->item(0, 2)->text().toStdString();
                search->chooseRow(0);
                search->accept();
            } else if (!search->searching() && search->refreshButton()->isEnabled()) {
                lastStatus = search->statusText()->text();
                search->reject();
            }
        } else if (auto* up = qobject_cast<CEthernetUpload*>(w)) {
            note(QStringLiteral("upload"));
            // One press per dialog: a failed transfer leaves the button for a retry.
            if (up->uploadButton()->isEnabled() && pressTransfer && pressed_ != w) {
                up->uploadButton()->click();
            } else if (!up->busy()) {
                uploadStatus = up->statusText()->text().toStdString();
                up->reject();
            }
            pressed_ = w;
        } else if (auto* down = qobject_cast<CEthernetDownload*>(w)) {
            note(QStringLiteral("download"));
            if (down->downloadButton()->isEnabled() && pressTransfer && pressed_ != w) {
                down->downloadButton()->click();
            } else if (!down->busy()) {
                lastStatus = down->statusText()->text();
                lastTarget = down->targetText()->text();
                retryOffered = down->downloadButton()->isEnabled();
                down->reject();
            }
            pressed_ = w;
        }
    }
    void note(const QString& name)
    {
        if (seen.isEmpty() || seen.back() != name)
            seen << name;
    }
    QTimer timer_;
    QPointer<QWidget> pressed_;  // a dialog at the same address later is another one
};

}  // namespace tk880::test
