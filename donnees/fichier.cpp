// Count file reader and writer (to come).
