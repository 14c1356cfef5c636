#pragma once

class QWidget;

// A transparent area that fills its parent, holding the looping loading animation at 100 by 100.
// The first screen shows it while the sign-in state is read, and the loading popup holds it.
QWidget* loading(QWidget* parent = nullptr);
