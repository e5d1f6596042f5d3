#pragma once

// Makes printf and scanf use '.' as the decimal point whatever the user's
// locale. Called once, right after the Qt application object exists (its
// constructor adopts the environment's locale).
void UseCNumericLocale();
