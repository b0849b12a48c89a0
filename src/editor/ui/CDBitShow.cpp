#include "CDBitShow.h"

#include "MapColours.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

namespace tk880 {

CDBitShow::CDBitShow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    cells_ = new QTableWidget(1, 8, this);
    cells_->horizontalHeader()->hide();
    cells_->verticalHeader()->hide();
    cells_->horizontalHeader()->setMinimumSectionSize(1);
    cells_->verticalHeader()->setMinimumSectionSize(1);
    for (int i = 0; i < 8; ++i) {
        // Column i stands for bit i, so bit 0 comes first. Eight columns of 20 take 160 of the 165
        // pixels of kWidth.
        cells_->setColumnWidth(i, 20);
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        cells_->setItem(0, i, item);
    }
    cells_->setRowHeight(0, kHeight - 2);
    cells_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cells_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cells_->setSelectionMode(QAbstractItemView::NoSelection);
    cells_->setFocusPolicy(Qt::NoFocus);
    cells_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cells_);
}

void CDBitShow::showByte(const ConflictMap& map, bool outputArea, int offset, QPoint globalPos)
{
    offset_ = offset;
    output_ = outputArea;
    for (int bit = 0; bit < 8; ++bit) {
        const MapColour c = outputArea ? map.outputBit(offset, bit) : map.inputBit(offset, bit);
        bits_[static_cast<size_t>(bit)] = c;
        QTableWidgetItem* item = cells_->item(0, bit);
        const QVariant colour = mapBrushColour(c);
        item->setBackground(colour.isValid() ? QBrush(colour.value<QColor>()) : QBrush());
        const QString name = mapColourName(c);
        item->setData(Qt::AccessibleTextRole, name.isEmpty()
                                                  ? QStringLiteral("bit %1").arg(bit)
                                                  : QStringLiteral("bit %1 %2").arg(bit).arg(name));
    }
    move(globalPos);
    show();
}

}  // namespace tk880
