// The loaders' progress reports (after each texture of the catalogue and each
// object of an object file) and the request to stop loading early. The saver
// points the sink at its rendering window, which redraws the loading screen,
// and asks the loaders to stop when a quit request arrives meanwhile; tests
// count the reports.
#pragma once

struct LoadProgressHooks {
  // Called at each report; nullptr: reports go nowhere.
  void (*sink)() = nullptr;
  // Set (by the sink or anyone) to make the loaders read no further: each
  // loader checks it after every report and before it opens a member.
  bool stopRequested = false;
};
extern LoadProgressHooks LoadProgress;

// One report: calls the sink when set. Returns false when loading should stop.
bool SendLoadProgress();
// Whether the loaders were asked to stop.
inline bool LoadStopRequested() { return LoadProgress.stopRequested; }
