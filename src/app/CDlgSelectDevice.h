#pragma once
// The model selection at start-up and for every later new document: a picture across the top,
// the drop-down of the three gateway models and the serially configured gateway types, OK and
// Cancel.

#include "model/ModelState.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tk880 {

// The model selection dialog.
class CDlgSelectDevice : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "选择设备类型";
    static constexpr const char* kLabel = "选择设备";

    explicit CDlgSelectDevice(QWidget* parent = nullptr);

    // The entry chosen in the list (the first until the user picks another).
    DeviceChoice choice() const;

    QComboBox* modelList() const { return list_; }
    QLabel* picture() const { return picture_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QComboBox* list_ = nullptr;
    QLabel* picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tk880
