/*
 * Draws up to kMaxSeries recorded values against time and puts the plot in a widget with window,
 * pause, clear and save controls. Points reach their series through addPoint(); render() takes the
 * window that ends at viewEnd(), reduces each series to a minimum and maximum per pixel column and
 * scales all of them together. The screen, PNG and PDF share render(), so a change to the drawing
 * reaches all three. Pausing holds the window's end but not the recording.
 */
#include "TrendPlot.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tk880 {

namespace {

const QColor kColours[TrendPlot::kMaxSeries] = {
    QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44), QColor(148, 103, 189),
    QColor(255, 127, 14), QColor(23, 190, 207), QColor(140, 86, 75), QColor(227, 119, 194)};

struct WindowChoice {
    const char* text;
    int64_t ms;
};
constexpr WindowChoice kWindows[] = {{"1分钟", 60'000},    {"5分钟", 300'000},    {"15分钟", 900'000},
                                     {"1小时", 3'600'000}, {"6小时", 21'600'000}, {"24小时", 86'400'000}};
constexpr int64_t kMinWindowMs = 1000;

// 90000 ms gives "-1:30" and 5400000 ms "-1:30:00"; part seconds are cut off.
QString spanText(int64_t ms)
{
    const int64_t s = ms / 1000;
    if (s >= 3600)
        return QStringLiteral("-%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("-%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(320, 200);
    setAccessibleName(QStringLiteral("趋势图"));
}

bool TrendPlot::addSeries(size_t key, const std::string& name)
{
    // A full plot or a key already present is refused. The colour goes by position, so after
    // clearSeries() the first one is used again.
    if (series_.size() >= kMaxSeries || hasSeries(key))
        return false;
    series_.push_back({key, name, kColours[series_.size()], {}});
    update();
    return true;
}

void TrendPlot::clearSeries()
{
    series_.clear();
    update();
}

bool TrendPlot::hasSeries(size_t key) const
{
    return series(key) != nullptr;
}

// The pointer leads into series_ and holds only until addSeries() or clearSeries() changes it.
const TrendSeries* TrendPlot::series(size_t key) const
{
    for (const Series& s : series_)
        if (s.key == key)
            return &s.data;
    return nullptr;
}

std::vector<size_t> TrendPlot::keys() const
{
    std::vector<size_t> out;
    for (const Series& s : series_)
        out.push_back(s.key);
    return out;
}

void TrendPlot::addPoint(size_t key, int64_t timeMs, double value)
{
    for (Series& s : series_)
        if (s.key == key)
            s.data.add(timeMs, value);
    // A paused plot still stores the point, so it is there on resuming; only the repaint is left
    // out.
    if (!paused_)
        update();
}

void TrendPlot::setWindowMs(int64_t ms)
{
    windowMs_ = std::clamp<int64_t>(ms, kMinWindowMs, kTrendKeepMs);
    update();
}

void TrendPlot::setPaused(bool paused)
{
    // Taken before paused_ is set, as viewEnd() then returns pausedEnd_ itself. Pausing twice
    // keeps the first end.
    if (paused && !paused_)
        pausedEnd_ = viewEnd();
    paused_ = paused;
    update();
}

int64_t TrendPlot::viewEnd() const
{
    if (paused_)
        return pausedEnd_;
    // Time follows the newest sample of the series, not a clock, so the picture stands still when
    // no points come.
    int64_t end = 0;
    for (const Series& s : series_)
        end = std::max(end, s.data.newest());
    return end;
}

void TrendPlot::render(QPainter& p, const QRect& area) const
{
    p.save();
    p.fillRect(area, Qt::white);
    const QFontMetrics fm = p.fontMetrics();
    const int legend = static_cast<int>(series_.size()) * (fm.height() + 2) + 4;
    const QRect plot = area.adjusted(fm.horizontalAdvance(QStringLiteral("-0000000.0")) + 8, 6, -8,
                                     -(fm.height() + 8 + legend));
    if (plot.width() < 10 || plot.height() < 10) {
        p.restore();
        return;
    }
    // One past the newest sample, to keep it inside the window: an end of 100000 and a window of
    // 60000 give 40001 to 100001.
    const int64_t t1 = viewEnd() + 1;
    const int64_t t0 = t1 - windowMs_;
    const int width = plot.width();

    // The value range of everything in the window.
    float lo = 0;
    float hi = 0;
    bool any = false;
    std::vector<std::vector<TrendColumn>> decimated(series_.size());
    for (size_t i = 0; i < series_.size(); ++i) {
        // The result serves both the scale here and the strokes below, which index it by x and so
        // need one column for each pixel of width.
        series_[i].data.decimate(t0, t1, width, decimated[i]);
        for (const TrendColumn& c : decimated[i]) {
            if (!c.any)
                continue;
            lo = any ? std::min(lo, c.min) : c.min;
            hi = any ? std::max(hi, c.max) : c.max;
            any = true;
        }
    }
    // A flat or empty range is widened by one each way: a steady 5 becomes 4 to 6, then 3.9 to 6.1
    // with the margin.
    if (!any || hi - lo < 1e-6f) {
        lo -= 1;
        hi += 1;
    }
    const float margin = (hi - lo) * 0.05f;
    lo -= margin;
    hi += margin;
    // Screen y grows downwards, so lo lands on the bottom edge and larger values above it.
    const auto yOf = [&](float v) {
        return plot.bottom() - static_cast<double>(v - lo) / static_cast<double>(hi - lo) * plot.height();
    };

    // Grid and labels.
    p.setPen(QColor(220, 220, 220));
    for (int k = 0; k <= 4; ++k) {
        const int y = plot.top() + k * plot.height() / 4;
        p.drawLine(plot.left(), y, plot.right(), y);
        const int x = plot.left() + k * plot.width() / 4;
        p.drawLine(x, plot.top(), x, plot.bottom());
    }
    p.setPen(Qt::black);
    p.drawRect(plot);
    for (int k = 0; k <= 4; ++k) {
        const float v = hi - (hi - lo) * static_cast<float>(k) / 4.0f;
        const int y = plot.top() + k * plot.height() / 4;
        p.drawText(QRect(area.left(), y - fm.height() / 2, plot.left() - area.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(static_cast<double>(v), 'g', 6));
        const int x = plot.left() + k * plot.width() / 4;
        // A window of 60000 ms reads -1:00, -0:45, -0:30, -0:15 and 0 from left to right, 0 being
        // the window's end.
        const QString t = k == 4 ? QStringLiteral("0") : spanText(windowMs_ * (4 - k) / 4);
        p.drawText(QRect(x - 40, plot.bottom() + 2, 80, fm.height()), Qt::AlignHCenter, t);
    }

    // Each column as a vertical stroke from its minimum to its maximum, joined to the next.
    p.setClipRect(plot.adjusted(1, 1, -1, -1));
    for (size_t i = 0; i < series_.size(); ++i) {
        p.setPen(QPen(series_[i].colour, 1));
        QPainterPath path;
        bool started = false;
        for (int x = 0; x < width; ++x) {
            const TrendColumn& c = decimated[i][static_cast<size_t>(x)];
            // Columns without samples are passed over, so the line bridges a gap.
            if (!c.any)
                continue;
            const double px = plot.left() + x;
            if (!started) {
                path.moveTo(px, yOf(c.min));
                started = true;
            } else {
                path.lineTo(px, yOf(c.min));
            }
            if (c.max != c.min)
                path.lineTo(px, yOf(c.max));
        }
        p.drawPath(path);
    }
    // The legend lies below the plot and would be clipped away.
    p.setClipping(false);

    // Legend.
    int y = plot.bottom() + fm.height() + 6;
    for (const Series& s : series_) {
        p.fillRect(QRect(plot.left(), y + 2, 14, fm.height() - 4), s.colour);
        p.setPen(Qt::black);
        p.drawText(QRect(plot.left() + 20, y, plot.width() - 20, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(s.name));
        y += fm.height() + 2;
    }
    p.restore();
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    render(p, rect());
}

void TrendPlot::wheelEvent(QWheelEvent* e)
{
    // Up narrows the window, down widens it.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0)
        return;
    // One step up takes 60000 to 48000, one down to 75000; setWindowMs() keeps the result in
    // range.
    const double factor = std::pow(0.8, steps);
    setWindowMs(static_cast<int64_t>(static_cast<double>(windowMs_) * factor));
    e->accept();
}

bool TrendPlot::savePng(const std::string& path) const
{
    // Drawn anew at 800 by 480 or more, so a small widget still gives a readable picture.
    QImage image(std::max(width(), 800), std::max(height(), 480), QImage::Format_RGB32);
    QPainter p(&image);
    render(p, image.rect());
    // The painter must be done before the image is written.
    p.end();
    return image.save(QString::fromStdString(path), "PNG");
}

bool TrendPlot::savePdf(const std::string& path) const
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageOrientation(QPageLayout::Landscape);
    // render() uses fixed pixel margins and pens, so the resolution sets their size on paper; the
    // area below is measured in the same units.
    writer.setResolution(96);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    render(p, QRect(0, 0, writer.width(), writer.height()));
    return p.end();
}

TrendView::TrendView(QWidget* parent, PathAsker askPath) : QWidget(parent), askPath_(std::move(askPath))
{
    plot_ = new TrendPlot(this);
    window_ = new QComboBox(this);
    for (const WindowChoice& w : kWindows)
        window_->addItem(QString::fromUtf8(w.text), QVariant::fromValue<qlonglong>(w.ms));
    pause_ = new QPushButton(QStringLiteral("暂停"), this);
    clear_ = new QPushButton(QStringLiteral("清除曲线"), this);
    save_ = new QPushButton(QStringLiteral("保存图像"), this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(window_);
    controls->addWidget(pause_);
    controls->addWidget(clear_);
    controls->addStretch(1);
    controls->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(plot_, 1);
    // Connected after the items are in, so filling the box leaves the plot's window alone.
    connect(window_, &QComboBox::currentIndexChanged, this,
            [this](int i) { plot_->setWindowMs(window_->itemData(i).toLongLong()); });
    connect(pause_, &QPushButton::clicked, this, [this] {
        plot_->setPaused(!plot_->paused());
        pause_->setText(plot_->paused() ? QStringLiteral("继续") : QStringLiteral("暂停"));
    });
    connect(clear_, &QPushButton::clicked, plot_, &TrendPlot::clearSeries);
    connect(save_, &QPushButton::clicked, this, &TrendView::saveImage);
    // A caller's own askPath replaces the file dialog; an empty optional means no file was chosen
    // and nothing is saved.
    if (!askPath_) {
        askPath_ = [this]() -> std::optional<std::string> {
            const QString path = QFileDialog::getSaveFileName(
                this, QString(), QString(), QStringLiteral("PNG图像 (*.png);;PDF文件 (*.pdf)"));
            if (path.isEmpty())
                return std::nullopt;
            return path.toStdString();
        };
    }
}

void TrendView::saveImage()
{
    const auto path = askPath_();
    if (!path)
        return;
    // Only a path ending in .pdf becomes a PDF; all others are written as PNG. The length test
    // keeps size() - 4 from wrapping below zero on short paths.
    const bool pdf = path->size() >= 4 && path->compare(path->size() - 4, 4, ".pdf") == 0;
    if (!(pdf ? plot_->savePdf(*path) : plot_->savePng(*path)))
        Q_EMIT saveFailed(*path);
}

}  // namespace tk880
