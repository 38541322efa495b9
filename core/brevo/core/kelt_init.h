#pragma once
// Start-up of the core library: 0 on success. Sockets need no start-up here and the
// monotonic clock is always present, so there is nothing to look up.
int kelt_init();
