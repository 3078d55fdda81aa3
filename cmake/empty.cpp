// Placeholder so an empty module still builds.
