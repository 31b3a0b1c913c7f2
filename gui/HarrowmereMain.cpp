#include "MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Harrowmere"));
    TMainForm form;
    form.show();
    return app.exec();
}
