#pragma once
// The recent-file list of the File menu: four paths, newest first, kept in the settings.

#include <QStringList>

class QSettings;

namespace tk880 {

class RecentFiles {
public:
    static constexpr int kSize = 4;

    explicit RecentFiles(QSettings& settings);

    const QStringList& paths() const { return paths_; }
    void add(const QString& path);
    void remove(const QString& path);

private:
    void save();

    QSettings& settings_;
    QStringList paths_;
};

}  // namespace tk880
