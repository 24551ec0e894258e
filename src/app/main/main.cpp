#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel placeholder("Pelmora is being built: the windows arrive soon.");
    placeholder.setWindowTitle("Pelmora");
    placeholder.resize(480, 120);
    placeholder.show();
    return app.exec();
}
