// Placeholder
#include "numerics/Polynom.h"
