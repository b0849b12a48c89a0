#pragma once
// The framed text under the property grid that explains the row last clicked.

#include <QLabel>

namespace tk880 {

class DescriptionBox : public QLabel {
    Q_OBJECT

public:
    explicit DescriptionBox(QWidget* parent = nullptr);
};

}  // namespace tk880
