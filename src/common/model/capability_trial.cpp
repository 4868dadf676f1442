// The trial of a printer option value on the settings.
#include "model/capability_trial.h"

#include <cstring>

