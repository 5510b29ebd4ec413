// Algorithm creation.
