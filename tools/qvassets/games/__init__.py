"""One module per sample game: its map, art, sounds and tune."""
