#pragma once

// The map setting "automatic_download" (default on): whether chart chunks
// and terrain tiles missing on the device are fetched without asking.
// Program-wide; safe to read from the tile worker threads.
void SetAutomaticDownload(bool enabled);
bool AutomaticDownload();
