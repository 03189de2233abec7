"""Makes every picture, sound, tune and game file of the sample games from code."""
