#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("网关配置软件TK-880"));
    window.resize(1000, 600);
    window.show();
    return app.exec();
}
