// Placeholder
#include "xml/xmlUtil.h"
