#pragma once

#include <csignal>

#include "Service.h"
#include "Settings.h"

namespace mapserver {

// Serves both services over HTTPS, and /metrics over plain HTTP on the admin port, until SIGTERM
// or SIGINT arrives (the caller blocks both in every thread first). Then it stops accepting,
// closes idle connections at once, gives the requests in flight up to five seconds and returns
// 0. Writes "ready map_port=N message_port=M admin_port=A" to stdout once every port listens.
//
// Connections are handled by a few event-loop threads, so an idle or slow client costs a little
// memory and no thread; the database work of a request runs on a separate pool of workers.
int Serve(const Settings& settings, Service& service, Store& store, const sigset_t& stopSignals);

}  // namespace mapserver
