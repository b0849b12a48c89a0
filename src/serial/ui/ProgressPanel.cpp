/*
 * Lays out two status texts and up to four progress lines inside a given frame, and ticks lines
 * off as work advances. Two sets of labels share the same grid cells, three general steps and four
 * subnets; nameSteps() chooses the set in use, and markDone() follows that choice until the next
 * call. A tick is a pixmap on a mark label, so a line counts as done when its mark is both shown
 * and carries a pixmap.
 */
#include "ProgressPanel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace tk880::serial {

namespace {

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The original rectangles at the default font: marks 25 x 30 at x 90, texts from x 140 on, lines
// 30 pixels apart, status texts at x 155 and 185.
constexpr int kMarkLeft = 70;  // in the frame, which stands at x 20
constexpr int kMarkBox = 25;
constexpr int kTextGap = 25;
constexpr int kLinePitch = 30;
constexpr int kTextWidth = 210;

}  // namespace

QPixmap checkMark(int size, qreal devicePixelRatio)
{
    // Drawn at the screen's pixels, so it stays sharp at any scale.
    const int pixels = static_cast<int>(size * devicePixelRatio + 0.5);
    QPixmap pixmap(pixels, pixels);
    // Set before the painter is opened, so painting is in logical units: size 24 at ratio 1.5
    // gives 36 real pixels but is still drawn as 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The tick's points are given on a 24 x 24 square. At size 30 the factor is 1.25, so (20, 6)
    // lands at (25, 7.5), and the pen widens with it.
    p.scale(size / 24.0, size / 24.0);
    QPainterPath path;
    path.moveTo(4, 13);
    path.lineTo(10, 19);
    path.lineTo(20, 6);
    p.setPen(QPen(QColor(0, 140, 60), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    return pixmap;
}

ProgressPanel::ProgressPanel(QWidget* frame, bool subnetTexts)
{
    // Each line is one row of a grid: its mark and its text centred on the same middle, the row as
    // tall as the larger of the two, so a larger font moves marks and texts together.
    const QFontMetrics fm(frame->font());
    // A font height of 15 keeps the mark at 24 and the row pitch below at 30; a height of 30 gives
    // a mark of 34 and a pitch of 40.
    const int mark = std::max(24, fm.height() + 4);
    check_ = checkMark(mark, frame->devicePixelRatioF());
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(kMarkLeft, 17, 20, 4);
    grid->setHorizontalSpacing(kTextGap);
    grid->setVerticalSpacing(0);
    grid->setColumnMinimumWidth(0, std::max(kMarkBox, mark));
    grid->setColumnMinimumWidth(1, kTextWidth);
    grid->setColumnStretch(1, 1);
    const int pitch = std::max(kLinePitch, std::max(mark, fm.height()) + 6);

    statusA_ = label(frame, "statusA");
    statusB_ = label(frame, "statusB");
    statusA_->setMinimumHeight(20);
    statusB_->setMinimumHeight(20);
    // The status texts stand a little right of where the step texts begin, the second further in.
    const int textColumn = std::max(kMarkBox, mark) + kTextGap;
    // The status labels span both columns, so their indents count from the mark column's left
    // edge. With a 24 pixel mark the text column is 25 + 25 = 50, the indents are 65 and 95, and
    // the left margin of 70 puts the texts at 135 and 165 in the frame.
    statusA_->setIndent(textColumn + 15);
    statusB_->setIndent(textColumn + 45);
    grid->addWidget(statusA_, 0, 0, 1, 2);
    grid->addWidget(statusB_, 1, 0, 1, 2);
    for (int k = 0; k < 4; ++k) {
        const int row = 2 + k;
        grid->setRowMinimumHeight(row, pitch);
        // The fourth row exists for subnets alone.
        if (k < 3) {
            stepTexts_[static_cast<size_t>(k)] = label(frame, "stepText");
            stepMarks_[static_cast<size_t>(k)] = label(frame, "stepMark");
            grid->addWidget(stepMarks_[static_cast<size_t>(k)], row, 0, Qt::AlignCenter);
            grid->addWidget(stepTexts_[static_cast<size_t>(k)], row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (subnetTexts) {
            subnetTexts_[static_cast<size_t>(k)] = label(frame, "subnetText");
            grid->addWidget(subnetTexts_[static_cast<size_t>(k)], row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Lies in the same cell as the step mark, so the two sets must not be shown together.
        subnetMarks_[static_cast<size_t>(k)] = label(frame, "subnetMark");
        grid->addWidget(subnetMarks_[static_cast<size_t>(k)], row, 0, Qt::AlignCenter);
    }
    // The empty row below the last line takes the spare height and keeps the lines together at the
    // top.
    grid->setRowStretch(6, 1);
    for (QLabel* m : stepMarks_) {
        m->setAccessibleName(QStringLiteral("完成"));
        m->setFixedSize(mark, mark);
        m->setAlignment(Qt::AlignCenter);
    }
    for (QLabel* m : subnetMarks_) {
        m->setAccessibleName(QStringLiteral("完成"));
        m->setFixedSize(mark, mark);
        m->setAlignment(Qt::AlignCenter);
    }
}

void ProgressPanel::setStatus(const std::string& a, const std::string& b)
{
    statusA_->setText(QString::fromStdString(a));
    statusB_->setText(QString::fromStdString(b));
}

// Clearing the pixmap matters as well as hiding: nameSteps() shows the marks again, and an old
// tick would come back with them.
void ProgressPanel::hideMarks()
{
    for (QLabel* mark : stepMarks_) {
        mark->clear();
        mark->hide();
    }
    for (QLabel* mark : subnetMarks_) {
        mark->clear();
        mark->hide();
    }
}

// Switches the marks of both sets but shows texts of the chosen set only; texts of the other set
// stay until hideLines() hides them. Rows beyond the end of `texts` keep their former text.
void ProgressPanel::nameSteps(const std::vector<std::string>& texts, bool subnets)
{
    subnets_ = subnets;
    if (subnets) {
        for (size_t k = 0; k < subnetTexts_.size(); ++k)
            if (subnetTexts_[k] && k < texts.size()) {
                subnetTexts_[k]->setText(QString::fromStdString(texts[k]));
                subnetTexts_[k]->show();
            }
    } else {
        for (size_t k = 0; k < stepTexts_.size() && k < texts.size(); ++k) {
            stepTexts_[k]->setText(QString::fromStdString(texts[k]));
            stepTexts_[k]->show();
        }
    }
    for (QLabel* mark : stepMarks_)
        mark->setVisible(!subnets);
    for (QLabel* mark : subnetMarks_)
        mark->setVisible(subnets);
}

void ProgressPanel::markDone(int index)
{
    const auto& marks = subnets_ ? std::vector<QLabel*>(subnetMarks_.begin(), subnetMarks_.end())
                                 : std::vector<QLabel*>(stepMarks_.begin(), stepMarks_.end());
    // An index outside the current set is ignored: 3 ticks the fourth subnet but does nothing for
    // the three steps.
    if (index >= 0 && static_cast<size_t>(index) < marks.size()) {
        marks[static_cast<size_t>(index)]->setPixmap(check_);
        marks[static_cast<size_t>(index)]->show();
    }
}

// Hides one set without clearing its ticks or changing which set markDone() uses.
void ProgressPanel::hideLines(bool subnets)
{
    if (subnets) {
        for (size_t k = 0; k < subnetMarks_.size(); ++k) {
            subnetMarks_[k]->hide();
            if (subnetTexts_[k])
                subnetTexts_[k]->hide();
        }
    } else {
        for (size_t k = 0; k < stepMarks_.size(); ++k) {
            stepMarks_[k]->hide();
            stepTexts_[k]->hide();
        }
    }
}

int ProgressPanel::marksDone() const
{
    int n = 0;
    // isHidden() reflects the label's own state, whereas isVisible() would be false for every mark
    // while the window itself is not shown. The pixmap test leaves out marks that are shown but
    // not yet ticked.
    for (QLabel* mark : stepMarks_)
        n += !mark->isHidden() && !mark->pixmap().isNull() ? 1 : 0;
    for (QLabel* mark : subnetMarks_)
        n += !mark->isHidden() && !mark->pixmap().isNull() ? 1 : 0;
    return n;
}

}  // namespace tk880::serial
