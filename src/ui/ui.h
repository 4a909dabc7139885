// The desktop interface: main window, dialogs, models and the tray.
#pragma once
