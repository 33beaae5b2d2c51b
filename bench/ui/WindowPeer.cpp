// The cold-start benchmark's peer: an empty Qt 6 window of the main window's size and title, shown as
// a program shows its main window.
//   bench_peer_window TITLE
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QString());
    window.resize(923, 726);
    window.show();
    return app.exec();
}
