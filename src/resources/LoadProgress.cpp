/*
 * Holds the one shared hooks object; each report runs the sink, then answers whether loading goes
 * on.
 */
#include "resources/LoadProgress.h"

LoadProgressHooks LoadProgress;

bool SendLoadProgress() {
  if (LoadProgress.sink)
    LoadProgress.sink();
  return !LoadProgress.stopRequested;
}
