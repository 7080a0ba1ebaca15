// Placeholder
#include "plot/ParseNumber.h"
