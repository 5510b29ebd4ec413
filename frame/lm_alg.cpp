// Load-module entry and host handshake.
