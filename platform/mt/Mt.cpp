// This library exports nothing; programs link it for its place in the load order only.
