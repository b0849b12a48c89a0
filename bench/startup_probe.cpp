// Preloaded into a Qt Widgets program started by startup_bench (LD_PRELOAD), so the program under
// measurement needs no hook of its own. TK880_PROBE selects what it reports on stdout, then it
// ends the process at once:
//   paint  "painted NS app NS"  CLOCK_MONOTONIC just after the first window has been painted,
//          and when the application object was made (what comes before is loading and linking)
//   idle   "rss KB anon KB file KB"  TK880_PROBE_SETTLE_MS (default 1000) after the first
//          window that is not a dialog was painted; dialogs shown before it are accepted
// Optional, to see what was measured:
//   TK880_PROBE_GRAB=FILE.png    a picture of the window reported (either mode)
//   TK880_PROBE_SCREEN=FILE.png  the whole screen as the display shows it then
//   TK880_PROBE_SMAPS=FILE       a copy of /proc/self/smaps at the idle report
//   TK880_PROBE_CHARS=FILE       the distinct characters the window shows at the idle report
//                                (window title, menus, labels, buttons, the visible cells and
//                                headers of item views), in UTF-8, so a baseline can draw them

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long statusKb(const std::string& status, const char* key)
{
    const std::size_t at = status.find(key);
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + std::strlen(key), nullptr, 10);
}

void saveGrabs(QWidget* window)
{
    if (const char* grab = std::getenv("TK880_PROBE_GRAB"))
        window->grab().save(QString::fromLocal8Bit(grab));
    if (const char* screen = std::getenv("TK880_PROBE_SCREEN")) {
        if (QScreen* shown = window->screen())
            shown->grabWindow(0).save(QString::fromLocal8Bit(screen));
    }
}

// The texts of the cells of `view` that lie in its viewport.
void visibleCells(const QAbstractItemView* view, QString& into)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    if (const auto* header = qobject_cast<const QHeaderView*>(view)) {
        for (int i = 0; i < header->count(); ++i) {
            const int at = header->sectionViewportPosition(i);
            if (!header->isSectionHidden(i) && at + header->sectionSize(i) > 0 && at < header->length())
                into += model->headerData(i, header->orientation()).toString();
        }
        return;
    }
    const QRect area = view->viewport()->rect();
    // Rows from the top of the viewport down, each row's columns across it.
    const int step = 4;
    QSet<QModelIndex> seen;
    for (int y = 0; y < area.height(); y += step)
        for (int x = 0; x < area.width(); x += step) {
            const QModelIndex index = view->indexAt(QPoint(x, y));
            if (index.isValid() && !seen.contains(index)) {
                seen.insert(index);
                into += index.data(Qt::DisplayRole).toString();
            }
        }
}

void shownCharacters(QWidget* window)
{
    const char* path = std::getenv("TK880_PROBE_CHARS");
    if (!path)
        return;
    QString texts = window->windowTitle();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            texts += label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts += button->text();
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* a : bar->actions())
                texts += a->text();
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            visibleCells(view, texts);
    }
    QSet<uint> seen;
    QString distinct;
    for (uint c : texts.toUcs4())
        if (c > ' ' && c != '&' && !seen.contains(c)) {
            seen.insert(c);
            distinct += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    std::ofstream(path) << distinct.toStdString();
}

[[noreturn]] void reportIdle(QWidget* window)
{
    saveGrabs(window);
    shownCharacters(window);
    if (const char* smaps = std::getenv("TK880_PROBE_SMAPS")) {
        std::ifstream from("/proc/self/smaps");
        std::ofstream to(smaps);
        to << from.rdbuf();
    }
    std::ifstream in("/proc/self/status");
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("rss %ld anon %ld file %ld\n", statusKb(status, "VmRSS:"), statusKb(status, "RssAnon:"),
                statusKb(status, "RssFile:"));
    std::fflush(stdout);
    _exit(0);
}

long long g_appNs = 0;

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

[[noreturn]] void reportPainted(QWidget* window)
{
    const long long painted = monotonicNs();
    saveGrabs(window);
    std::printf("painted %lld app %lld\n", painted, g_appNs);
    std::fflush(stdout);
    _exit(0);
}

class Probe : public QObject {
public:
    explicit Probe(bool idle) : idle_(idle)
    {
        const char* settle = std::getenv("TK880_PROBE_SETTLE_MS");
        settleMs_ = settle ? std::atoi(settle) : 1000;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || done_)
            return false;
        auto* dialog = qobject_cast<QDialog*>(widget->window());
        if (idle_ && event->type() == QEvent::Show && dialog && widget == dialog) {
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Paint && widget->isVisible() && !(idle_ && dialog)) {
            // Queued after the paint pass, which ends with the window's flush.
            done_ = true;
            if (idle_)
                QTimer::singleShot(settleMs_, [w = widget->window()] { reportIdle(w); });
            else
                QTimer::singleShot(0, [w = widget->window()] { reportPainted(w); });
        }
        return false;
    }

private:
    bool idle_;
    bool done_ = false;
    int settleMs_ = 1000;
};

void installProbe()
{
    g_appNs = monotonicNs();
    const char* mode = std::getenv("TK880_PROBE");
    if (!mode || !QCoreApplication::instance())
        return;
    const bool idle = std::strcmp(mode, "idle") == 0;
    if (!idle && std::strcmp(mode, "paint") != 0)
        return;
    QCoreApplication::instance()->installEventFilter(new Probe(idle));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
