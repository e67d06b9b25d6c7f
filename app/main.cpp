#include "window/application.h"
#include "window/mainform.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    // One name for the desktop to match the window with its entry and icon: the application name is
    // the window's class on X (WM_CLASS, the entry's StartupWMClass), the desktop file name its
    // app_id on Wayland.
    app.setApplicationName(QStringLiteral("meandiff"));
    app.setDesktopFileName(QStringLiteral("io.github.meandiff.meandiff"));
    app.setApplicationVersion(QStringLiteral(MEANDIFF_VERSION));
    app.setTitle(QStringLiteral("平均値の差の検定"));
    TForm1 form;
    form.show();
    form.activateWindow();
    return app.Run();
}
