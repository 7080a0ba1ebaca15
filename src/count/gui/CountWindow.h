#pragma once

// The factory of the counting window, for the program's window service. The header needs no Qt.

#include "count/CountRecord.h"

#include <memory>

// A new counting window (TVerkehrszaehlungForm) for `record`, not shown yet and without an
// owner window; the record owns it through CountRecord::Window.
std::unique_ptr<ICountWindow> CreateCountWindow(CountRecord& record);
