#pragma once
// "趋势": chosen monitor values plotted over time on a plain QPainter plot. A time window from
// one minute to a day, min/max per pixel column, pause (the view stops moving, data still
// comes), wheel zoom of the window, the picture saved as PNG or PDF.

#include "ethernet/MonitorTrend.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace tk880 {

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxSeries = 8;

    explicit TrendPlot(QWidget* parent = nullptr);

    // False when all kMaxSeries are taken or `key` is plotted already.
    bool addSeries(size_t key, const std::string& name);
    void clearSeries();
    size_t seriesCount() const { return series_.size(); }
    bool hasSeries(size_t key) const;
    // A value of series `key` (ignored when not plotted).
    void addPoint(size_t key, int64_t timeMs, double value);
    const TrendSeries* series(size_t key) const;
    std::vector<size_t> keys() const;

    void setWindowMs(int64_t ms);
    int64_t windowMs() const { return windowMs_; }
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // The end of the shown window: the newest point, or where the pause froze it.
    int64_t viewEnd() const;

    // Draws the plot into any painter (widget, image, PDF).
    void render(QPainter& p, const QRect& area) const;
    bool savePng(const std::string& path) const;
    bool savePdf(const std::string& path) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct Series {
        size_t key;
        std::string name;
        QColor colour;
        TrendSeries data;
    };
    std::vector<Series> series_;
    int64_t windowMs_ = 60 * 1000;
    bool paused_ = false;
    int64_t pausedEnd_ = 0;
    mutable std::vector<TrendColumn> columns_;
};

// The plot with its controls: window, pause, clear, save.
class TrendView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "趋势";
    using PathAsker = std::function<std::optional<std::string>()>;

    explicit TrendView(QWidget* parent = nullptr, PathAsker askPath = {});
    TrendPlot* plot() const { return plot_; }
    QComboBox* windowChoice() const { return window_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }

Q_SIGNALS:
    void saveFailed(const std::string& path);

private:
    void saveImage();

    PathAsker askPath_;
    TrendPlot* plot_;
    QComboBox* window_;
    QPushButton* pause_;
    QPushButton* clear_;
    QPushButton* save_;
};

}  // namespace tk880
