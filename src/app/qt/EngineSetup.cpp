/*
 * Sets process-wide Qt state; the context sharing attribute works only when set before the
 * QApplication is constructed.
 */
#include "app/qt/EngineSetup.h"

#include <QCoreApplication>

namespace ravelo {

void PrepareEngineBeforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName("Ravelo");
    QCoreApplication::setApplicationName("Ravelo");
}

} // namespace ravelo
