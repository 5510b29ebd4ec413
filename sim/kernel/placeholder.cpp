// kernel stand-in
