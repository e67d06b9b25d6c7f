#include "testmain.h"
#include "window/platform/messagedlg.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// The message box's layout: a short text on one line, a long one wrapped at half the screen's width,
// the text itself kept as given, OK the default button.
class MessageDlgTest : public QObject {
    Q_OBJECT

private slots:
    void shortTextTakesOneLineAndALongOneHalfTheScreen() {
        const QString shortText = QStringLiteral("クリップボードにコピーしました。");
        TMessageBox one(BoxIcon::Information, QStringLiteral("情報"), shortText);
        QCOMPARE(one.Text->text(), shortText);
        QCOMPARE(one.text(), shortText);
        QVERIFY(one.OkBtn->isDefault());

        const QString longText = QStringLiteral("'%1' は整数ではありません").arg(QString(400, u'7'));
        TMessageBox wrapped(BoxIcon::Error, QStringLiteral("エラー"), longText);
        wrapped.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wrapped));
        QCOMPARE(wrapped.text(), longText);
        QVERIFY(wrapped.Text->text().count(u'\n') >= 1);
        QCOMPARE(wrapped.Text->text().remove(u'\n'), longText);
        QVERIFY2(wrapped.width() <= wrapped.screen()->availableGeometry().width() / 2,
                 qPrintable(QString::number(wrapped.width())));
    }
};

QOBJECT_TEST(MessageDlgTest)

#include "messagedlg_test.moc"
