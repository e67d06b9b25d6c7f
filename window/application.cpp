#include "window/application.h"

#include "engine/texts/errortexts.h"
#include "window/platform/helpviewer.h"
#include "window/platform/messagedlg.h"

#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTranslator>

namespace {

// The desktop's own style, with the keys a Windows-trained user presses: Alt pressed and released
// alone puts the focus on the menu bar.
class WindowsKeysStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // While the menu bar has the keyboard, the title it is on is highlighted as when its menu is
    // open: some styles (Fusion) draw nothing for it, and the keyboard would seem to have gone.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) && widget &&
            widget->hasFocus()) {
            QStyleOptionMenuItem highlighted(*item);
            highlighted.state |= State_Sunken;
            QProxyStyle::drawControl(element, &highlighted, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), numberFormat_(localeNumberFormat()) {
    setStyle(new WindowsKeysStyle);
    // Every window of the program, message boxes and the help viewer included, carries its icon.
    setWindowIcon(programIcon());
    // The program is Japanese throughout, so are the texts Qt gives it (an edit's context menu):
    // Qt's Japanese translation, wherever the system keeps it. Without it they stay English.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

Application* Application::instance() { return static_cast<Application*>(QCoreApplication::instance()); }

// Not the display name: Qt would append that to the caption of every other window.
void Application::setTitle(const QString& title) { title_ = title; }

QString Application::ExeName() const { return applicationFilePath(); }

void Application::HelpCommand(unsigned command, unsigned data, QWidget* owner) {
    WinHelp(helpFile_, command, data, owner);
}

int Application::Run() {
    const int result = exec();
    if (!helpFile_.isEmpty())
        HelpCommand(HELP_QUIT, 0);
    return result;
}

void Application::HandleException(const std::exception& error) {
    ShowGeneralError(QString::fromStdString(meandiff::GeneralErrorText(error)));
}

void Application::ShowGeneralError(const QString& message) { ShowOkBox(BoxIcon::Error, title_, message); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        if (modalFilter_ && modalFilter_(receiver, event))
            return true;
        if (earlyFilter_ && earlyFilter_(receiver, event))
            return true;
    } catch (const std::exception& e) {
        HandleException(e);
        return true;
    }
    return QApplication::notify(receiver, event);
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        numberFormat_ = localeNumberFormat();
    return QApplication::event(event);
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/meandiff-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The application's locale, which is the system's unless the program chose another (it never does;
// a test does, to be a user with another locale).
meandiff::NumberFormat localeNumberFormat() {
    return meandiff::NumberFormat::WithSeparator(QLocale().decimalPoint().toStdString());
}
