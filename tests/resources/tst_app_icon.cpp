// The icon resource as the program sees it: registered by linking
// tarvel_icon alone, decoded by Qt at 32x32 with its transparent background,
// and absent (null, so the toolkit's default applies) once unregistered.

#include "AppIcon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtTest>

class AppIconTest : public QObject
{
    Q_OBJECT

private slots:
    void iconComesFromTheLinkedResource()
    {
        QFile resource(QStringLiteral(":/icons/MAINICON.ico"));
        QVERIFY2(resource.open(QIODevice::ReadOnly), "resource not registered");
        QFile source(QStringLiteral(TARVEL_ICO_SOURCE));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(resource.readAll(), source.readAll());

        const QIcon icon = tarvelAppIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
        const QImage image = icon.pixmap(QSize(32, 32)).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
        QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
    }

    void missingResourceGivesNullIcon()
    {
        Q_CLEANUP_RESOURCE(tarvel_icon);
        const QIcon icon = tarvelAppIcon();
        Q_INIT_RESOURCE(tarvel_icon);
        QVERIFY(icon.isNull());
        QVERIFY(!tarvelAppIcon().isNull());
    }
};

QTEST_MAIN(AppIconTest)
#include "tst_app_icon.moc"
