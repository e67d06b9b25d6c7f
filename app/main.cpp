#include "window/application.h"
#include "window/mainform.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setApplicationName(QStringLiteral("meandiff"));
    app.setApplicationVersion(QStringLiteral(MEANDIFF_VERSION));
    app.setTitle(QStringLiteral("平均値の差の検定"));
    TForm1 form;
    form.show();
    form.activateWindow();
    return app.Run();
}
