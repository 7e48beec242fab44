// Integration tests run inside one QApplication on the offscreen platform with the real engine.
#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/qt/EngineSetup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ravelo::PrepareEngineBeforeApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
