#pragma once
// Plays the user at the modal dialogs of one Ethernet command, for the routing tests.

#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"

#include <QApplication>
#include <QLabel>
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
                search->reject();
            }
        } else if (auto* up = qobject_cast<CEthernetUpload*>(w)) {
            note(QStringLiteral("upload"));
            if (up->uploadButton()->isEnabled() && pressTransfer) {
                up->uploadButton()->click();
            } else if (!up->busy()) {
                uploadStatus = up->statusText()->text().toStdString();
                up->reject();
            }
        } else if (auto* down = qobject_cast<CEthernetDownload*>(w)) {
            note(QStringLiteral("download"));
            if (down->downloadButton()->isEnabled() && pressTransfer)
                down->downloadButton()->click();
            else if (!down->busy())
                down->reject();
        }
    }
    void note(const QString& name)
    {
        if (seen.isEmpty() || seen.back() != name)
            seen << name;
    }
    QTimer timer_;
};

}  // namespace tk880::test
