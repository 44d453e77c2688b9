/*
 * Single definitions of three shared global objects, which exist before main() starts.
 */
#include "core/StartupObjects.h"
#include "core/VariableTextSettings.h"

VariableTextSettings GlobalVariableText;
QMutex BrailleTranslatorLock;
SharedShapeNumbering SharedShapes;
