#include "app/VoltamireToolApplication.h"

START_JUCE_APPLICATION (VoltamireToolApplication)
