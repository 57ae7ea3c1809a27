/*
 * Opens the program with a new PreviewScene for the given app.
 */
#include "shell/app.h"
#include "shell/preview_scene.h"

BaseScene* CreateFirstScene(CApp* app) { return new PreviewScene(app); }
