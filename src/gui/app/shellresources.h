#pragma once

// The pictures and the help page are compiled into the widget library; a
// static library's resources must be registered by hand before first use.
void InitShellResources();
