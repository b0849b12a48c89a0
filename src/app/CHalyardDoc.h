#pragma once
// The single document: which project file the configuration belongs to, and its title. The
// configuration itself is the store of the state.

#include <QObject>
#include <QString>

namespace tk880 {

// The document.
class CHalyardDoc : public QObject {
    Q_OBJECT

public:
    // Document template texts.
    static constexpr const char* kWindowTitle = "TK-880";
    static constexpr const char* kNewFileName = "Modbus";
    static constexpr const char* kFileTypeId = "Halyard.Document";
    static constexpr const char* kFileTypeName = "Modbus Document";
    // Title of a document that has no file yet.
    static constexpr const char* kUntitled = "无标题";

    using QObject::QObject;

    const QString& path() const { return path_; }
    QString title() const;
    // A fresh document without a file.
    void reset();
    void setPath(const QString& path);

Q_SIGNALS:
    void titleChanged(const QString& title);

private:
    QString path_;
};

}  // namespace tk880
