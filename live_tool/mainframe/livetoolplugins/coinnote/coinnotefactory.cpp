// The module's exported factory; filled in with the plugin object.
