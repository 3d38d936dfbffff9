// Scaffolding; replaced by the implementation.
